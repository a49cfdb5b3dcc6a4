// runfolder: lays out the folder of a run against the stand-ins.
//   runfolder --run DIR --program DIR [--rt-port N --dist-port N]
// With the two ports it prints the run's environment as shell assignments
// (NAME='value', one a line), ready for the run command to export.
#include "tools/runfolder/run_folder.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

std::string lf_shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv)
{
    runfolder::Layout layout;
    int rtPort = 0, distPort = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--run")
            layout.root = value;
        else if (key == "--program")
            layout.programFolder = value;
        else if (key == "--rt-port")
            rtPort = std::atoi(value.c_str());
        else if (key == "--dist-port")
            distPort = std::atoi(value.c_str());
        else
            layout.root.clear();
    }
    if (layout.root.empty() || layout.programFolder.empty() || argc % 2 == 0) {
        std::cerr << "usage: runfolder --run DIR --program DIR [--rt-port N --dist-port N]\n";
        return 2;
    }
    try {
        layout.root = std::filesystem::absolute(layout.root);
        layout.programFolder = std::filesystem::absolute(layout.programFolder);
        runfolder::layOut(layout);
        if (rtPort > 0 && distPort > 0)
            for (const auto& [name, value] : runfolder::environment(layout, rtPort, distPort))
                std::cout << name << '=' << lf_shellQuoted(value) << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
