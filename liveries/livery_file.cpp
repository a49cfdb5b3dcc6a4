/*
 * Stores the list of scanned liveries as XML and loads it back into the same global list. Both
 * directions go through a pugixml document with a meta block, written on saving and checked on
 * loading before any livery is read. The attribute names used for writing and reading must stay in
 * step, since a mismatch would silently load as empty text.
 */
#include "liveries/livery_file.h"

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/text_file.h"
#include "foundation/xml_meta.h"
#include "liveries/livery_log.h"

void lf_appendLivElement(pugi::xml_node& parent, const LiveryData& livery)
{
    pugi::xml_node liv = parent.append_child("liv");
    liv.append_attribute("airl").set_value(livery.airl.c_str());
    liv.append_attribute("type").set_value(livery.type.c_str());
    if (livery.cargo)
        liv.append_attribute("cargo").set_value("true");
    liv.append_attribute("title").set_value(livery.title.c_str());
    if (!livery.atcid.empty())
        liv.append_attribute("atcid").set_value(livery.atcid.c_str());
}

void lf_writeLiveriesScanned()
{
    // Returning here leaves a file from an earlier scan as it was.
    if (g_liveries.empty())
        return;
    pugi::xml_document doc;
    gf_writeMetaBlock(doc);
    pugi::xml_node liveries = doc.append_child("liveries");
    for (const LiveryData& livery : g_liveries)
        lf_appendLivElement(liveries, livery);
    gf_saveXml(doc, g_liveriesScannedFile);
    lf_logInfo(fmt::format("{} liveries in {}", g_liveries.size(), g_liveriesScannedFile.string()));
}

void lf_readLiveriesScanned()
{
    // Cleared before anything can throw, so a failed load never leaves old liveries behind.
    g_liveries.clear();
    const std::string path = g_liveriesScannedFile.string();
    pugi::xml_document doc;
    if (!doc.load_file(g_liveriesScannedFile.c_str()))
        throw zor::UserErrorException(51, fmt::format("File {} not found", path));
    gf_checkMetaBlock(doc);
    const pugi::xml_node liveries = doc.child("liveries");
    if (!liveries)
        throw zor::UserErrorException(52, fmt::format("{} does not contain a <liveries> section", path));
    // A missing attribute reads as an empty string, which restores the atcid left out on writing.
    // The priority is not stored, hence the 0.
    for (const pugi::xml_node liv : liveries.children("liv"))
        g_liveries.emplace_back(liv.attribute("airl").value(), liv.attribute("type").value(),
                                liv.attribute("title").value(), liv.attribute("atcid").value(), 0,
                                gf_attributeBool(liv, "cargo"));
    if (g_liveries.empty())
        throw zor::UserErrorException(533, path + " does not contain liveries");
    lf_logInfo(fmt::format("No scan done, {} liveries read from {}", g_liveries.size(), path));
}
