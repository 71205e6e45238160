#pragma once

// The tag-database generator: reads the DTDs that the mapping file names, merges them
// (TagModel) and fills a CfgStore through the database builder, ready to be written as a ".cfg"
// file. The engine's built-in entries come first, because loading a file replaces the whole
// database.

#include <string>

#include "engine/cfgstore.h"
#include "tools/taggen/tagmodel.h"

struct TaggenOptions {
    std::string mapPath;  // the mapping file
    std::string dtdDir;   // the folder the mapping's catalogs are relative to
    std::string outPath;  // the ".cfg" file to write
};

// Reads the mapping and its DTDs into a model.
bool LoadTagModel(const std::string& mapPath, const std::string& dtdDir, TaggenMap& map, TagModel& model,
                  std::string& error);

// Fills the database from the model (resetting it first).
bool BuildTagDatabase(const TagModel& model, CfgStore& db, std::string& error);

// The whole run: mapping and DTDs in, ".cfg" file out.
bool GenerateTagDatabase(const TaggenOptions& options, std::string& error);
