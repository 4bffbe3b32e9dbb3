#pragma once

// Every install of the build tree, cpack's included, writes the build's
// install manifest (and the mark of who wrote it), which the uninstall
// target reads. A test that installs keeps the user's as they were.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace test_support {

class ManifestKept {
public:
    ManifestKept() : manifest_(read(kManifest)), mark_(read(kMark)) {}
    ~ManifestKept() {
        put_back(kManifest, manifest_);
        put_back(kMark, mark_);
    }
    ManifestKept(const ManifestKept&) = delete;
    ManifestKept& operator=(const ManifestKept&) = delete;

private:
    static constexpr const char* kManifest = "install_manifest.txt";
    static constexpr const char* kMark = "install_manifest.package";

    static std::filesystem::path path(const char* name) { return std::filesystem::path(SPRITE_DEMO_BUILD_DIR) / name; }
    static std::optional<std::string> read(const char* name) {
        std::ifstream in(path(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put_back(const char* name, const std::optional<std::string>& text) {
        if (text)
            std::ofstream(path(name), std::ios::binary | std::ios::trunc) << *text;
        else
            std::filesystem::remove(path(name));
    }

    std::optional<std::string> manifest_;
    std::optional<std::string> mark_;
};

}  // namespace test_support
