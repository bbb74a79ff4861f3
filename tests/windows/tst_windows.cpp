// The Windows registry backend, value decoding, program start, file test, the running mark and the
// wide command line against the real
// Windows API. Built with MinGW by the CMake project in this folder (no Qt there) and run under Wine
// by scripts/test-windows, with the ANSI code page 932 so that texts go through a real multi-byte
// conversion.
#include "core/registry/ValueText.h"
#include "platform/win32/Instance.h"
#include "platform/win32/Processes.h"
#include "platform/win32/Text.h"
#include "platform/win32/WindowsRegistry.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::registry;
using namespace core::registry;

namespace {

// Both counters are shared by all the tests below. A failed check is counted and printed but
// doesn't stop the run, so one run lists every failure; main turns the count into the exit status.
int failures = 0;
int checks = 0;

void check(bool ok, const char* what, int line)
{
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL line %d: %s\n", line, what);
    }
}
// A macro, so that the failure message carries the text of the expression and the line of the
// call. The expression is evaluated once, so calls with side effects can be checked directly.
#define CHECK(x) check((x), #x, __LINE__)

// The same key in two forms: wide for the direct API calls that set the values up, UTF-8 for the
// backend under test. They must stay in step.
const wchar_t TestKeyW[] = L"SOFTWARE\\Pikomiru Test";
const std::string TestKey = "SOFTWARE\\Pikomiru Test";
const std::string JapaneseKey = "SOFTWARE\\Pikomiru Test\\ピコミル";
const std::string Kana = "ピコミル"; // UTF-8

// A failed write is only printed and not counted in failures; the run goes on to the checks.
void setValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    const LONG status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        std::printf("setup: RegSetValueExW failed: %ld\n", long(status));
}

void setString(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    // The size is in bytes and includes the NUL: "default" is stored as (7 + 1) * 2 = 16 bytes.
    setValue(key, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}

// Returns false only when the main key can't be created. An existing key is opened and its values
// are overwritten, so the test can run again without cleaning up.
bool writeTestValues()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, TestKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    setString(key, L"Path", L"C:\\Tools\\msinfo32.exe");
    // 300 (0x12C) and 261 (0x105) need more than one byte, so a decoder that took only the lowest
    // byte would give 44 and 5. The largest value would show as -1 if it were read as signed.
    const DWORD d300 = 300, d261 = 261, dmax = 0xFFFFFFFFu;
    setValue(key, L"Number300", REG_DWORD, &d300, 4);
    setValue(key, L"Number261", REG_DWORD, &d261, 4);
    setValue(key, L"NumberMax", REG_DWORD, &dmax, 4);
    setString(key, L"Expand", L"%SystemRoot%\\system32\\msinfo32.exe", REG_EXPAND_SZ);
    // The three lengths straddle the 1024-byte buffer: 1023 characters and the NUL fill it
    // exactly, and 1024 characters need 1025 bytes.
    setString(key, L"Text1023", std::wstring(1023, L'a'));
    setString(key, L"Text1024", std::wstring(1024, L'a'));
    setString(key, L"Text1025", std::wstring(1025, L'a'));
    setString(key, L"Japanese", win32::wideFromUtf8(Kana));
    // 511 kana are 1022 bytes in code page 932: with the NUL the buffer holds them.
    std::wstring kana511;
    for (int i = 0; i < 511; ++i)
        kana511 += L'ア';
    setString(key, L"Kana511", kana511);
    // One kana more makes 1024 bytes, and the NUL is then the one byte too many.
    setString(key, L"Kana512", kana511 + L'ア');
    // As long as the buffer and without a zero byte, so the data is read whole but holds no end of
    // text.
    const std::vector<BYTE> full(1024, 0x7F);
    setValue(key, L"Full", REG_BINARY, full.data(), DWORD(full.size()));
    // The empty name stands for the key's default value.
    setString(key, L"", L"default");
    HKEY sub = nullptr;
    const std::wstring japanese = win32::wideFromUtf8(JapaneseKey);
    if (RegCreateKeyExW(
            HKEY_LOCAL_MACHINE, japanese.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr)
        == ERROR_SUCCESS) {
        setString(sub, L"名前", win32::wideFromUtf8(Kana));
        RegCloseKey(sub);
    }
    RegCloseKey(key);
    return true;
}

struct Read
{
    // The statuses start at -1, which is not the success code, so a step that was never reached
    // can't pass for one that succeeded.
    long open = -1;
    long query = -1;
    std::uint32_t type = 0;
    std::size_t size = 0;
    ValueOutcome outcome = ValueOutcome::Unchanged;
    std::string text; // UTF-8
};

// Open, read into the 1024-byte buffer, decode, close: the steps the About dialog takes.
Read read(Registry& reg, const std::string& keyPath, const std::string& name)
{
    Read result;
    Key key = 0;
    result.open = reg.openKey(LocalMachine, keyPath, KeyRead, key);
    if (result.open != Success)
        return result;
    const QueryResult query = reg.queryValue(key, name, ValueBufferSize);
    // Closed before the status is looked at, so that the failing and the succeeding path both
    // release the key.
    reg.closeKey(key);
    result.query = query.status;
    result.type = query.type;
    result.size = query.data.size();
    if (query.status != Success)
        return result;
    const ValueText value = decodeValue(query.type, query.data);
    result.outcome = value.outcome;
    // The conversion to UTF-8 comes last: decoding works on code page bytes, and size counts those
    // bytes, not the ones in text.
    result.text = reg.textFromCodePage(value.text);
    return result;
}

void registryTests()
{
    win32::WindowsRegistry reg;
    // The byte counts below hold for code page 932, where each of these kana takes two bytes.
    CHECK(GetACP() == 932);

    Read r = read(reg, TestKey, "Path");
    CHECK(r.open == Success && r.query == Success && r.type == TypeString);
    CHECK(r.outcome == ValueOutcome::Text && r.text == "C:\\Tools\\msinfo32.exe");
    CHECK(r.size == 22); // the text and its NUL

    r = read(reg, TestKey, "Number300");
    CHECK(r.type == TypeDword && r.size == 4 && r.text == "300");
    r = read(reg, TestKey, "Number261");
    CHECK(r.type == TypeDword && r.text == "261");
    r = read(reg, TestKey, "NumberMax");
    CHECK(r.text == "4294967295");

    r = read(reg, TestKey, "Expand");
    // The query status is checked as well because Unchanged is also the starting value of outcome,
    // which a failed read would leave in place.
    CHECK(r.query == Success && r.type == TypeExpandString && r.outcome == ValueOutcome::Unchanged);

    r = read(reg, TestKey, "Text1023");
    CHECK(r.query == Success && r.size == 1024 && r.text == std::string(1023, 'a'));
    r = read(reg, TestKey, "Text1024");
    CHECK(r.query == MoreData);
    r = read(reg, TestKey, "Text1025");
    CHECK(r.query == MoreData);

    // Texts come from the ANSI code page: 4 kana are 8 bytes there, 12 in UTF-8.
    r = read(reg, TestKey, "Japanese");
    CHECK(r.query == Success && r.size == 9 && r.text == Kana);
    r = read(reg, TestKey, "Kana511");
    // 511 * 2 + 1 = 1023 bytes in the code page, and 511 * 3 = 1533 bytes once converted to UTF-8.
    CHECK(r.query == Success && r.size == 1023 && r.text.size() == 511 * 3);
    r = read(reg, TestKey, "Kana512");
    CHECK(r.query == MoreData);

    r = read(reg, TestKey, "Full");
    CHECK(r.query == Success && r.size == 1024 && r.outcome == ValueOutcome::NoTerminator);

    r = read(reg, TestKey, "");
    CHECK(r.query == Success && r.text == "default");

    // Key paths and value names go out in the ANSI code page too.
    r = read(reg, JapaneseKey, "名前");
    CHECK(r.open == Success && r.query == Success && r.text == Kana);

    // A missing value lets the key open and fails in the query; a missing key already fails in the
    // open.
    r = read(reg, TestKey, "Missing");
    CHECK(r.open == Success && r.query == FileNotFound);
    r = read(reg, "SOFTWARE\\Pikomiru Missing", "Path");
    CHECK(r.open == FileNotFound);
    // Names ignore case, as the registry does.
    r = read(reg, "software\\PIKOMIRU TEST", "path");
    CHECK(r.query == Success && r.text == "C:\\Tools\\msinfo32.exe");

    // A smaller buffer than the value: MoreData, nothing read.
    Key key = 0;
    CHECK(reg.openKey(LocalMachine, TestKey, KeyRead, key) == Success);
    const QueryResult small = reg.queryValue(key, "Path", 8);
    CHECK(small.status == MoreData && small.data.empty());
    reg.closeKey(key);
}

std::wstring folderOf(const std::wstring& path)
{
    // The result has no trailing backslash; a path without any backslash comes back whole.
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring modulePath()
{
    wchar_t buffer[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, buffer, DWORD(sizeof(buffer) / sizeof(buffer[0])));
    return buffer;
}

// The spaces, parentheses and ampersand would break a start that passed through a shell unquoted.
// main also knows the started copy by this ending, so the test program itself must not be named
// like this.
const wchar_t ChildName[] = L"child (1) & co.exe";

bool endsWith(const std::wstring& text, const std::wstring& end)
{
    // The length is compared first, since the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The started copy: notes its arguments and how it was asked to show its window.
int childMain()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Only the count is needed here; the array is one block that the caller must free with
    // LocalFree.
    LocalFree(argv);
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    // wShowWindow has a meaning only when the flag is set, so both are tested.
    const bool normal = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_SHOWNORMAL;
    const std::wstring marker = folderOf(modulePath()) + L"\\started.txt";
    FILE* file = _wfopen(marker.c_str(), L"w");
    if (!file)
        return 1;
    std::fprintf(file, "args=%d normal=%d\n", argc, normal ? 1 : 0);
    std::fclose(file);
    // Its arguments as the backend reads them, one a line, in UTF-8.
    FILE* arguments = _wfopen((folderOf(modulePath()) + L"\\arguments.txt").c_str(), L"w");
    if (!arguments)
        return 1;
    for (const std::wstring& argument : win32::commandLineArguments())
        std::fprintf(arguments, "%s\n", win32::utf8FromWide(argument).c_str());
    std::fclose(arguments);
    return 0;
}

// Gives an empty string when the file can't be opened, which lets the caller poll for it. Reads at
// most 255 bytes, and text mode turns line ends into a plain \n.
std::string readAll(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"r");
    if (!file)
        return {};
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    return std::string(buffer, n);
}

void processTests()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The folder name is full of characters that cmd.exe treats specially; %PATH% would be
    // expanded if the path ever went through it.
    const std::wstring folder = std::wstring(temp) + L"pikomiru test; ^%PATH%! & (x)";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring child = folder + L"\\" + ChildName;
    CHECK(CopyFileW(modulePath().c_str(), child.c_str(), FALSE) != 0);
    const std::wstring marker = folder + L"\\started.txt";
    // A marker left by an earlier run would otherwise be taken for the sign that this start
    // worked.
    DeleteFileW(marker.c_str());

    CHECK(win32::startProgram(win32::utf8FromWide(child)));
    std::string noted;
    // Polls for up to 200 * 100 ms = 20 seconds. It waits for the newline because the file can
    // exist before its line has been written.
    for (int i = 0; i < 200 && noted.find('\n') == std::string::npos; ++i) {
        Sleep(100);
        noted = readAll(marker);
    }
    // One argument means that the path arrived unsplit, as the program name alone.
    CHECK(noted == "args=1 normal=1\n");
    if (noted != "args=1 normal=1\n")
        std::printf("child noted: '%s'\n", noted.c_str());

    CHECK(!win32::startProgram(""));
    CHECK(!win32::startProgram(win32::utf8FromWide(folder)));
    // No file has this longer name, so it must be refused as a whole and not cut at the ampersand
    // to start the child.
    CHECK(!win32::startProgram(win32::utf8FromWide(child + L" & calc.exe")));
    CHECK(!win32::startProgram(win32::utf8FromWide(folder + L"\\missing.exe")));

    // The file test counts ordinary files only.
    const std::wstring plain = folder + L"\\MSINFO32.EXE";
    FILE* file = _wfopen(plain.c_str(), L"w");
    // After an earlier run the file is read-only and can't be opened for writing; the existing one
    // then serves the test.
    if (file)
        std::fclose(file);
    CHECK(win32::ordinaryFileExists(win32::utf8FromWide(plain)));
    CHECK(!win32::ordinaryFileExists(win32::utf8FromWide(folder)));
    CHECK(!win32::ordinaryFileExists(win32::utf8FromWide(folder + L"\\nothing.exe")));
    CHECK(!win32::ordinaryFileExists(""));
    SetFileAttributesW(plain.c_str(), FILE_ATTRIBUTE_HIDDEN);
    CHECK(!win32::ordinaryFileExists(win32::utf8FromWide(plain)));
    // The call replaces the whole set of attributes, so the file is no longer hidden and the
    // system attribute is tested alone.
    SetFileAttributesW(plain.c_str(), FILE_ATTRIBUTE_SYSTEM);
    CHECK(!win32::ordinaryFileExists(win32::utf8FromWide(plain)));
    SetFileAttributesW(plain.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    CHECK(win32::ordinaryFileExists(win32::utf8FromWide(plain)));

    // The command line in UTF-16: names no ANSI code page holds all of, split as the C runtime splits.
    const std::wstring argumentsFile = folder + L"\\arguments.txt";
    DeleteFileW(argumentsFile.c_str());
    // Kept in a variable because CreateProcessW may write into the command line it is given.
    std::wstring line = L"\"" + child + L"\" \u65e5\u672c\u8a9e\u306e\u753b\u50cf.bmp caf\u00e9.bmp \"a b\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    CHECK(CreateProcessW(
              child.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)
        != 0);
    if (process.hProcess) {
        // The child must have ended before its arguments file is read, or the file could be
        // incomplete.
        WaitForSingleObject(process.hProcess, 20000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    const std::string arguments = readAll(argumentsFile);
    // Four lines: the program's path, the two file names in UTF-8, and "a b" as one argument
    // without its quotes.
    const std::string expected = win32::utf8FromWide(child)
        + "\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae"
          "\xe7\x94\xbb\xe5\x83\x8f.bmp\ncaf\xc3\xa9.bmp\na b\n";
    CHECK(arguments == expected);
    if (arguments != expected)
        std::printf("child's arguments: '%s'\n", arguments.c_str());
}

// The mark the installer looks for: absent, then held once made.
void runningTests()
{
    // The order matters: the mark must be absent before this process makes it, so the first check
    // fails while another process holds it.
    CHECK(!win32::programRuns());
    CHECK(win32::markRunning());
    CHECK(win32::programRuns());
}

} // namespace

int main()
{
    // Must come before the tests; otherwise the started copy would run them itself and start
    // further copies.
    if (endsWith(modulePath(), ChildName))
        return childMain();
    if (!writeTestValues()) {
        std::printf("FAIL: cannot write the test values into HKEY_LOCAL_MACHINE\n");
        return 1;
    }
    registryTests();
    processTests();
    runningTests();
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
