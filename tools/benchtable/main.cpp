// benchtable <report.json>...: prints the figures of Google Benchmark JSON reports as one table.
#include "tools/benchtable/bench_table.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<benchtable::Figure> figures;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i]);
        try {
            const auto found = benchtable::figuresOf(nlohmann::json::parse(in));
            figures.insert(figures.end(), found.begin(), found.end());
        } catch (const nlohmann::json::exception& e) {
            std::cerr << "benchtable: " << argv[i] << ": " << e.what() << '\n';
            return 1;
        }
    }
    std::cout << benchtable::tableText(figures);
    return 0;
}
