// torquel-skin: draws the skin and writes it for the resource compiler.
//
//   torquel-skin FOLDER            bitmaps, cursor, icon, skin.rc, setup_skin.rc
//   torquel-skin --preview FOLDER  PNG previews and the overview sheet.png
//
// FOLDER is created when missing; resource scripts name files by absolute path.

#include <cstdio>
#include <filesystem>
#include <string>

#include "generators/skin/preview.h"
#include "generators/skin/skin_files.h"

int main(int argc, char** argv) {
  bool preview = argc == 3 && std::string(argv[1]) == "--preview";
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: torquel-skin FOLDER | torquel-skin --preview FOLDER\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(argv[argc - 1], ec);
  if (!ec) std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "torquel-skin: cannot create %s: %s\n", argv[argc - 1], ec.message().c_str());
    return 1;
  }
  skin::Skin s = skin::BuildSkin(!preview);
  std::string error;
  bool ok = preview ? skin::WritePreviews(s, folder.generic_string(), &error)
                    : skin::WriteSkinFiles(s, folder.generic_string(), &error);
  if (!ok) {
    std::fprintf(stderr, "torquel-skin: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
