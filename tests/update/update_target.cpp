// A stand-in program for the self-update test: appends its version and arguments to
// "started.txt" beside itself; "--sleep N" keeps it running N milliseconds.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    std::string self = argv[0];
    const std::string folder = self.substr(0, self.find_last_of('/') + 1);
    std::ofstream out(folder + "started.txt", std::ios::app);
    out << TARGET_VERSION;
    for (int i = 1; i < argc; ++i)
        out << ' ' << argv[i];
    out << '\n';
    out.close();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sleep") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
    return 0;
}
