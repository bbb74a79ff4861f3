#pragma once

// A private X server for a benchmark's run (Xvfb, 1920x1080), and what the benchmarks read of the
// windows on it: a top-level window mapped with its title, the colour at its centre.
#include <QByteArray>
#include <QtEndian>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace benchx {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A private X server for the run.
class XServer
{
public:
    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "Xvfb: %s\n", what);
        std::exit(1); // NOLINT(concurrency-mt-unsafe): the benchmark's one thread gives up
    }

    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            XServer::fail("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // -br: a black root, so a window not yet painted reads black.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                "tcp", "-br", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            XServer::fail("Xvfb did not start");
        display_ = ":" + number;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            XServer::fail("cannot connect to Xvfb");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        netWmName_ = atom("_NET_WM_NAME");
        xcb_flush(connection_);
    }
    ~XServer()
    {
        xcb_disconnect(connection_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    const std::string& display() const { return display_; }

    // Waits for a top-level window titled title to be mapped; its id, or nothing after timeoutMs.
    std::optional<xcb_window_t> waitMapped(const QByteArray& title, double timeoutMs, Clock::time_point start)
    {
        return waitMappedWhere(
            [&](const QByteArray& t, const QByteArray&) { return t == title; }, timeoutMs, start);
    }

    // The same for a window that another program, whose title we do not choose, maps: accepted(title,
    // instance) is asked of each top-level window mapped (not override-redirect), instance being the
    // first part of its WM_CLASS (the program's name).
    template <typename Accepted>
    std::optional<xcb_window_t> waitMappedWhere(Accepted accepted, double timeoutMs, Clock::time_point start)
    {
        while (msSince(start) < timeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::optional<xcb_window_t> found;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!map->override_redirect && accepted(titleOf(map->window), instanceOf(map->window)))
                        found = map->window;
                }
                std::free(event);
                if (found)
                    return found;
            }
            pollfd fd { xcb_get_file_descriptor(connection_), POLLIN, 0 };
            poll(&fd, 1, 5);
        }
        return std::nullopt;
    }

    // The pixel at the window's centre as 0xRRGGBB, or nothing when the window is gone.
    std::optional<quint32> centrePixel(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return std::nullopt;
        const int x = geometry->width / 2, y = geometry->height / 2;
        std::free(geometry);
        xcb_get_image_reply_t* image = xcb_get_image_reply(connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x), int16_t(y), 1, 1, ~0u),
            nullptr);
        if (!image)
            return std::nullopt;
        quint32 pixel = 0;
        if (xcb_get_image_data_length(image) >= 4)
            pixel = qFromLittleEndian<quint32>(xcb_get_image_data(image)) & 0xffffff;
        std::free(image);
        return pixel;
    }

    // Waits until the server has dealt with everything before (a client that has gone), then drops
    // the events left over.
    void settle()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return value;
    }
    QByteArray titleOf(xcb_window_t window) { return property(window, netWmName_); }
    // WM_CLASS holds the instance and the class, each ended by a zero byte.
    QByteArray instanceOf(xcb_window_t window)
    {
        const QByteArray names = property(window, XCB_ATOM_WM_CLASS);
        return names.left(names.indexOf('\0'));
    }

    pid_t pid_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
};

} // namespace benchx
