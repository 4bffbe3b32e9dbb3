// giflib's functions on Linux, from the library opened at run time, when the
// first GIF file is read, as SDL2_image is for its kinds.

#include <dlfcn.h>

#include "platform/picture/gif_library.h"
#include "platform/picture/image_library.h"

namespace platform {

namespace {

struct GifLibrary {
    GifFunctions functions;
    std::string fault;  // why it could not be loaded, or which function it lacks
};

template <typename Function>
void find(void* handle, const char* symbol, Function& function, std::string& fault) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    if (function == nullptr && fault.empty()) fault = std::string("this giflib has no ") + symbol;
}

const GifLibrary& gif_library() {
    static const GifLibrary library = [] {
        GifLibrary l;
        void* handle = dlopen("libgif.so.7", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            l.fault = std::string("reading a GIF file needs giflib (Debian's libgif7), which cannot be loaded (") +
                      dlerror() + ")";
            return l;
        }
        GifFunctions& f = l.functions;
        find(handle, "DGifOpen", f.open, l.fault);
        find(handle, "DGifGetRecordType", f.record_type, l.fault);
        find(handle, "DGifGetImageDesc", f.image_desc, l.fault);
        find(handle, "DGifGetLine", f.line, l.fault);
        find(handle, "DGifGetExtension", f.extension, l.fault);
        find(handle, "DGifGetExtensionNext", f.extension_next, l.fault);
        find(handle, "DGifCloseFile", f.close, l.fault);
        find(handle, "GifErrorString", f.error_string, l.fault);
        return l;
    }();
    return library;
}

}  // namespace

const GifFunctions& gif_functions(const std::string& name) {
    const GifLibrary& library = gif_library();
    if (!library.fault.empty()) refuse_picture(name, library.fault);
    return library.functions;
}

}  // namespace platform
