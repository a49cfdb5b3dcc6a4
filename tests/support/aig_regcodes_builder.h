#pragma once
// AIG-regcodes.xml and the AIG-regcodes.zip the distribution server holds, from a table of
// liveries with plain registration codes, scrambled the way the file stores them.
#include <filesystem>
#include <string>
#include <vector>

namespace tvnk_test {

struct AigLivery {
    std::string title;               // "" writes the attribute empty
    std::vector<std::string> regs;   // plain codes
    std::string special;             // the attribute text; "" writes none
    bool rawRegs = false;            // write the codes as they stand (not scrambled)
};

std::string aigRegcodesXml(const std::vector<AigLivery>& liveries);
// The zip holding the one entry AIG-regcodes.xml with the text.
bool writeAigRegcodesZip(const std::filesystem::path& zipPath, const std::string& xml);

} // namespace tvnk_test
