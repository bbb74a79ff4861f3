// Asks an X window to close as a window manager's close box does (WM_DELETE_WINDOW), for tests
// that run without a window manager.
//   pikomiru_wmclose WINDOW_ID
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Asks the server for the atom and waits for the answer. The 0 creates the name if it does not
// exist yet; a failed request gives XCB_ATOM_NONE. The reply belongs to the caller, hence the
// free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    // Base 0 takes decimal as well as hexadecimal: 0x1a and 26 name the same window.
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Waits for the server's verdict before disconnecting. Status 0 means the event was accepted,
    // not that the window closed.
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const int code = error ? 1 : 0;
    if (error)
        std::fprintf(stderr, "%s: no window %s\n", argv[0], argv[1]);
    std::free(error);
    xcb_disconnect(connection);
    return code;
}
