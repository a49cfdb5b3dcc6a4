/*
 * Turns a table of liveries into the registration code XML and packs that text into a zip. The two
 * steps are separate, so a test can also pack text of its own, such as a damaged document.
 */
#include "tests/support/aig_regcodes_builder.h"

#include <pugixml.hpp>
#include <sstream>

#include "platform/zip/zip_writer.h"
#include "refdata/scrambling.h"

namespace tvnk_test {

std::string aigRegcodesXml(const std::vector<AigLivery>& liveries)
{
    pugi::xml_document document;
    pugi::xml_node top = document.append_child("AIG-regcodes");
    for (const AigLivery& l : liveries) {
        pugi::xml_node node = top.append_child("livery");
        node.append_attribute("title") = l.title.c_str();
        std::string regs;
        for (const std::string& reg : l.regs) {
            // The comma goes before all codes but the first, and codes are scrambled one by one,
            // so the separators stay readable.
            if (!regs.empty())
                regs += ',';
            regs += l.rawRegs ? reg : gf_encryptRegcode(reg);
        }
        node.append_attribute("reg") = regs.c_str();
        if (!l.special.empty())
            node.append_attribute("special") = l.special.c_str();
    }
    std::ostringstream out;
    document.save(out);
    return out.str();
}

bool writeAigRegcodesZip(const std::filesystem::path& zipPath, const std::string& xml)
{
    return tvnk::zip::writeArchive(zipPath, {{"AIG-regcodes.xml", xml}});
}

} // namespace tvnk_test
