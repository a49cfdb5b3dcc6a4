#pragma once
// The meta element of the program's own xml files: author, version, date and copyright items.
// The item names and the copyright text are those of the meta setting objects (g_metaAuthor...).
#include <string>

#include <pugixml.hpp>

// Appends <meta> with its four <info name=".." value=".."/> items as the node's last child.
// Call it first on an empty document so that meta precedes the file's sections.
bool gf_writeMetaBlock(pugi::xml_node& node);

// True when a top-level meta holds the author, date and version items; otherwise logs
// "===> meta data incorrect?" and gives false.
bool gf_checkMetaBlock(const pugi::xml_document& document);
