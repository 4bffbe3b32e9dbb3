/*
 * Turns rendered fonts into one flat run of bytes and back, and keeps those bytes in a file. They
 * run: kMagic, the stamped files, the fonts with their texts, then a checksum of all before it.
 * Reading happens once, at the first take(), and fonts are then handed out from memory. Writing is
 * split: stage() encodes while the text libraries are still loaded, because it finds their paths
 * in the process, and save() only writes the finished bytes. encode_rendered_texts and
 * decode_rendered_texts must agree field by field, so a change to the layout needs a new kMagic.
 */
#include "platform/text/rendered_text_file.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

// The file's first bytes: what it is and the version of its layout. A file
// of another version is not read.
constexpr std::string_view kMagic = "sprite-demo rendered texts 1\n";

// What no real file comes near: a damaged count or size is refused before
// anything is made of it.
constexpr std::uint32_t kMostItems = 4096;
constexpr std::uint32_t kLongestString = 4096;
// Bounds width and height separately, so their product is at most 4096 * 4096 = 16777216 bytes of
// alpha.
constexpr int kLargestSide = 4096;
constexpr off_t kLargestFile = 16 << 20;

// The text libraries whose files are named with what they rendered, by the
// start of their file names.
constexpr std::array<std::string_view, 4> kTextLibraries = {"libSDL2_ttf", "libfreetype", "libharfbuzz",
                                                             "libfontconfig"};

// FNV-1a: enough to tell a damaged file from a whole one.
std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    // The cast keeps a byte such as 0xE6 at 230; as a signed char it would be negative and flip
    // the high bits of h too. The product wraps modulo 2^64.
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h;
}

// A file's identity: it changes when the file is replaced, written or
// touched.
using Stamp = std::array<std::int64_t, 7>;

std::optional<Stamp> stamp_of(const std::string& path) {
    struct stat s {};
    // stat follows links, so /proc/self/exe yields the identity of the program's own file.
    if (stat(path.c_str(), &s) != 0) return std::nullopt;
    return Stamp{static_cast<std::int64_t>(s.st_dev),      static_cast<std::int64_t>(s.st_ino),
                 static_cast<std::int64_t>(s.st_size),     static_cast<std::int64_t>(s.st_mtim.tv_sec),
                 static_cast<std::int64_t>(s.st_mtim.tv_nsec), static_cast<std::int64_t>(s.st_ctim.tv_sec),
                 static_cast<std::int64_t>(s.st_ctim.tv_nsec)};
}

// The files of the text libraries loaded in this process now.
std::vector<std::string> loaded_text_libraries() {
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the
            // name; /usr/lib/libfreetype.so.6 gives libfreetype.so.6.
            const std::string_view name = path.substr(path.rfind('/') + 1);
            for (const std::string_view library : kTextLibraries)
                if (name.starts_with(library)) static_cast<std::vector<std::string>*>(out)->emplace_back(path);
            return 0;
        },
        &files);
    return files;
}

// Appends values in the machine's own byte order, without padding, so the bytes suit only a reader
// with the same byte order. Strings carry their length in front.
class Writer {
public:
    void u32(std::uint32_t v) { put(&v, sizeof v); }
    void i32(std::int32_t v) { put(&v, sizeof v); }
    void i64(std::int64_t v) { put(&v, sizeof v); }
    void u8(bool v) { bytes_.push_back(v ? 1 : 0); }
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes_.append(s);
    }
    // No length goes with these bytes: the reader works it out from the width and height before
    // them.
    void raw(const std::vector<std::uint8_t>& v) { put(v.data(), v.size()); }
    std::string& bytes() { return bytes_; }

private:
    void put(const void* p, std::size_t n) { bytes_.append(static_cast<const char*>(p), n); }
    std::string bytes_;
};

// Reads what Writer wrote; once anything is short or out of bounds, every
// later read fails too.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool ok() const { return ok_; }
    bool at_end() const { return rest_.empty(); }

    std::uint32_t u32() { return get<std::uint32_t>(); }
    std::int32_t i32() { return get<std::int32_t>(); }
    std::int64_t i64() { return get<std::int64_t>(); }
    bool u8() {
        const auto v = get<std::uint8_t>();
        if (v > 1) ok_ = false;
        return v == 1;
    }
    // A failed or oversized count comes back as 0, so the loop it governs does not run at all.
    std::uint32_t count() {
        const std::uint32_t n = u32();
        if (n > kMostItems) ok_ = false;
        return ok_ ? n : 0;
    }
    std::string text() {
        const std::uint32_t n = u32();
        if (n > kLongestString) ok_ = false;
        return std::string(take(ok_ ? n : 0));
    }
    std::vector<std::uint8_t> raw(std::size_t n) {
        const std::string_view b = take(n);
        return {b.begin(), b.end()};
    }

private:
    template <typename T>
    T get() {
        T v{};
        const std::string_view b = take(sizeof v);
        // A failed take() gives an empty view with nothing to copy, so v stays zero.
        if (ok_) std::memcpy(&v, b.data(), sizeof v);
        return v;
    }
    std::string_view take(std::size_t n) {
        // Comparing n with what is left, rather than adding it to a position, cannot overflow.
        if (!ok_ || n > rest_.size()) {
            ok_ = false;
            return {};
        }
        const std::string_view b = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return b;
    }

    std::string_view rest_;
    bool ok_ = true;
};

class RenderedTextFile final : public RenderedTextStore {
public:
    RenderedTextFile(std::string path, std::vector<std::string> folders)
        : path_(std::move(path)), folders_(std::move(folders)) {}

    std::optional<StoredFont> take(const std::string& request) override {
        if (!read_) {
            // Set before the attempt, so a file that is missing or refused is not tried again by
            // this store.
            read_ = true;
            if (auto kept = decode_rendered_texts(file_bytes())) kept_ = std::move(*kept);
        }
        const auto hit = kept_.find(request);
        if (hit == kept_.end()) return std::nullopt;
        // The font is moved out, and erasing its entry makes a second take() of the same request
        // find nothing.
        StoredFont font = std::move(hit->second);
        kept_.erase(hit);
        return font;
    }

    void stage(const StoredFonts& fonts) override {
        // The program itself: another build may render otherwise.
        std::vector<std::string> files{"/proc/self/exe"};
        // A folder's modification time changes when an entry is added or removed, so a face newly
        // installed directly inside puts the kept texts out of date.
        files.insert(files.end(), folders_.begin(), folders_.end());
        const std::vector<std::string> libraries = loaded_text_libraries();
        // Without the renderer's own file there is nothing to tell a later
        // renderer's texts from these.
        if (libraries.empty()) return;
        files.insert(files.end(), libraries.begin(), libraries.end());
        staged_ = encode_rendered_texts(fonts, std::move(files));
    }

    void save() override {
        // Empty when nothing was staged or when a file could not be stamped; the old file then
        // stays as it is.
        if (staged_.empty()) return;
        replace_file(staged_);
        staged_.clear();
    }

private:
    std::string file_bytes() const {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        std::string bytes;
        struct stat s {};
        if (fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_size <= kLargestFile) {
            bytes.resize(static_cast<std::size_t>(s.st_size));
            std::size_t got = 0;
            while (got < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
                // An error or an early end leaves fewer bytes than fstat reported; the string is
                // cut to what arrived and the decoder judges it.
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            bytes.resize(got);
        }
        close(fd);
        return bytes;
    }

    // A new file beside the old one, renamed over it: a reader sees the old
    // file or the new one, never part of one.
    void replace_file(const std::string& bytes) const {
        // Not looked at: if the folder cannot be made, mkostemp fails below and nothing is saved.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
        // Being in the same folder keeps both names on one file system, as rename needs; mkostemp
        // writes its chosen letters over the XXXXXX in place.
        std::string temporary = path_ + ".XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return;
        std::size_t put = 0;
        while (put < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
            if (n <= 0) break;
            put += static_cast<std::size_t>(n);
        }
        // close stands first so that it runs even after a short write.
        const bool written = close(fd) == 0 && put == bytes.size();
        if (!written || rename(temporary.c_str(), path_.c_str()) != 0) unlink(temporary.c_str());
    }

    std::string path_;
    std::vector<std::string> folders_;
    bool read_ = false;
    StoredFonts kept_;
    std::string staged_;  // the file's bytes to save, or empty
};

}  // namespace

std::string rendered_texts_file() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/sprite-demo/rendered-texts";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.cache/sprite-demo/rendered-texts";
    return "";
}

std::string encode_rendered_texts(const StoredFonts& fonts, std::vector<std::string> files) {
    for (const auto& [request, font] : fonts) files.push_back(font.face.file);
    Writer out;
    out.bytes().append(kMagic);
    out.u32(static_cast<std::uint32_t>(files.size()));
    for (const std::string& file : files) {
        const auto stamp = stamp_of(file);
        // One file that cannot be stamped voids the whole result, since a later reader could not
        // check it.
        if (!stamp) return "";
        out.text(file);
        for (const std::int64_t v : *stamp) out.i64(v);
    }
    out.u32(static_cast<std::uint32_t>(fonts.size()));
    for (const auto& [request, font] : fonts) {
        out.text(request);
        out.text(font.face.file);
        out.i32(font.face.index);
        out.u8(font.face.is_bold);
        out.i32(font.pixels);
        out.u8(font.bold);
        out.i32(font.line_height);
        out.u32(static_cast<std::uint32_t>(font.texts.size()));
        for (const auto& [text, rendered] : font.texts) {
            out.text(text);
            out.i32(rendered.advance);
            out.i32(rendered.w);
            out.i32(rendered.h);
            out.raw(rendered.alpha);
        }
    }
    // Taken before its own eight bytes are appended, so the decoder must leave those out when it
    // sums again.
    const std::uint64_t sum = checksum(out.bytes());
    out.i64(static_cast<std::int64_t>(sum));
    return std::move(out.bytes());
}

std::optional<StoredFonts> decode_rendered_texts(std::string_view bytes) {
    // The least size is 29 bytes of kMagic and 8 of checksum, 37 in all; below that, the body
    // would cut into kMagic.
    if (!bytes.starts_with(kMagic) || bytes.size() < kMagic.size() + sizeof(std::uint64_t)) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - sizeof(std::uint64_t));
    std::uint64_t sum = 0;
    // Copied because the checksum can lie at an unaligned address.
    std::memcpy(&sum, bytes.data() + body.size(), sizeof sum);
    if (sum != checksum(body)) return std::nullopt;

    Reader in(body.substr(kMagic.size()));
    for (std::uint32_t n = in.count(); n > 0 && in.ok(); --n) {
        const std::string file = in.text();
        Stamp kept{};
        for (std::int64_t& v : kept) v = in.i64();
        // A file that has gone gives an empty optional, which equals no stamp, so it counts as
        // changed.
        if (!in.ok() || stamp_of(file) != kept) return std::nullopt;
    }
    StoredFonts fonts;
    for (std::uint32_t n = in.count(); n > 0 && in.ok(); --n) {
        const std::string request = in.text();
        StoredFont font;
        font.face.file = in.text();
        font.face.index = in.i32();
        font.face.is_bold = in.u8();
        font.pixels = in.i32();
        font.bold = in.u8();
        font.line_height = in.i32();
        for (std::uint32_t t = in.count(); t > 0 && in.ok(); --t) {
            const std::string text = in.text();
            RenderedText rendered;
            rendered.advance = in.i32();
            rendered.w = in.i32();
            rendered.h = in.i32();
            // Checked before the product is formed: a negative side would turn into a huge size_t.
            // A text of 3 by 2 then takes 6 bytes.
            if (rendered.w < 0 || rendered.h < 0 || rendered.w > kLargestSide || rendered.h > kLargestSide)
                return std::nullopt;
            rendered.alpha = in.raw(static_cast<std::size_t>(rendered.w) * rendered.h);
            font.texts.emplace(text, std::move(rendered));
        }
        fonts.emplace(request, std::move(font));
    }
    // The loops above merely stop when a read fails, so the failure is caught here; bytes left
    // over are refused as well.
    if (!in.ok() || !in.at_end()) return std::nullopt;
    return fonts;
}

std::unique_ptr<RenderedTextStore> rendered_text_file(std::string path, std::vector<std::string> folders) {
    return std::make_unique<RenderedTextFile>(std::move(path), std::move(folders));
}

}  // namespace platform
