// A library that leaves a mark when it is loaded, before SQLite has asked it anything.

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leaveMark()
{
    if (const char* path = std::getenv("EXTENSION_PROBE_MARK"))
        if (std::FILE* mark = std::fopen(path, "w"))
            std::fclose(mark);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(void*, char**, const void*)
{
    return 0;
}
