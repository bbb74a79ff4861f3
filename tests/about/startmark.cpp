// A program for the program-start test on Windows, where a shell script cannot be started: notes in
// its own folder that it ran and with how many arguments, then waits until released (10 s at most).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <windows.h>

int main(int argc, char**)
{
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    const std::filesystem::path here = std::filesystem::path(self).parent_path();
    std::ofstream(here / "started") << argc - 1 << '\n';
    for (int i = 0; i < 100 && !std::filesystem::exists(here / "release"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(here / "finished") << "done\n";
    return 0;
}
