/*
 * Writes and verifies the block that identifies the program's own xml files, as info elements with
 * a name and a value attribute. Writing and checking take the item names from the same meta
 * setting objects, so the two stay in step when a name changes. The check looks items up by XPath
 * from the document root, so it finds only a block that sits directly under the document.
 */
#include "foundation/xml_meta.h"

#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"

#include <string_view>

#include <fmt/format.h>

namespace {

std::string lf_metaInfoXPath(std::string_view name)
{
    return fmt::format("/meta/info[@name='{}']", name);
}

bool lf_appendMetaInfo(pugi::xml_node& meta, const std::string& name, const std::string& value)
{
    if (meta.type() != pugi::node_element)
        return false;
    pugi::xml_node info = meta.append_child("info");
    if (!info)
        return false;
    pugi::xml_attribute nameAttribute = info.append_attribute("name");
    if (!nameAttribute || !nameAttribute.set_value(name.c_str()))
        return false;
    pugi::xml_attribute valueAttribute = info.append_attribute("value");
    return valueAttribute && valueAttribute.set_value(value.c_str());
}

bool lf_readMetaInfo(const pugi::xml_document& document, std::string_view name)
{
    // pugixml throws for an expression it cannot parse; that counts as a missing item here, so the
    // caller warns and carries on.
    try {
        return static_cast<bool>(document.select_node(lf_metaInfoXPath(name).c_str()));
    } catch (const pugi::xpath_exception&) {
        return false;
    }
}

} // namespace

bool gf_writeMetaBlock(pugi::xml_node& node)
{
    // Only document and element nodes can hold child elements; a null handle has neither type and
    // is refused as well.
    if (node.type() != pugi::node_document && node.type() != pugi::node_element)
        return false;
    pugi::xml_node meta = node.append_child("meta");
    if (!meta)
        return false;
    // The chain stops at the first item that fails, and what was appended before it stays in the
    // node.
    return lf_appendMetaInfo(meta, g_metaAuthor.name, "TVNK_P3D") &&
           lf_appendMetaInfo(meta, g_metaVersion.name, g_programVersionHook()) &&
           lf_appendMetaInfo(meta, g_metaDate.name, gf_dateText()) &&
           lf_appendMetaInfo(meta, g_metaCopyright.name, g_metaCopyright.value());
}

bool gf_checkMetaBlock(const pugi::xml_document& document)
{
    for (const std::string* name : {&g_metaAuthor.name, &g_metaDate.name, &g_metaVersion.name}) {
        if (!lf_readMetaInfo(document, *name)) {
            gf_logWarning("meta data incorrect?");
            return false;
        }
    }
    return true;
}
