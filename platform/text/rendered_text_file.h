#pragma once

// The desktop's RenderedTextStore: one file in the user's cache folder. What
// it keeps holds only while the files that made it are unchanged, so it
// names each of them with its identity (device, inode, size, modification
// and change times): the program, the face folders, every face it used, and
// the text libraries loaded when it was written (SDL2_ttf, FreeType,
// HarfBuzz, fontconfig). Reading compares them all, and a checksum covers the whole
// file. A file that is missing, short, damaged, of another version or out of
// date is not used, and the next write replaces it. Private to
// platform/text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/rendered_text_store.h"

namespace platform {

// $XDG_CACHE_HOME/sprite-demo/rendered-texts, or ~/.cache/sprite-demo/...
// when XDG_CACHE_HOME is unset or not an absolute path; "" with neither it
// nor HOME.
std::string rendered_texts_file();

// The file's bytes for `fonts`, naming `files` (to which the fonts' own
// face files are added); empty when one of them cannot be looked at.
std::string encode_rendered_texts(const StoredFonts& fonts, std::vector<std::string> files);
// The fonts in `bytes`, or nothing when they are not such a file or a file
// they name has changed since.
std::optional<StoredFonts> decode_rendered_texts(std::string_view bytes);

// The store in the file at `path`, good while the program, `folders` (the
// face folders) and the text libraries are as they were when it was
// staged. Read at the first take(); saved by replacing the file whole, its
// folder made when missing. Neither says anything when it fails: what is lost is rendered
// again.
std::unique_ptr<RenderedTextStore> rendered_text_file(std::string path, std::vector<std::string> folders);

}  // namespace platform
