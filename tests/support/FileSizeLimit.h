#pragma once

#include <sys/resource.h>

/// While it lives, no file of this process grows past `bytes`: as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit usual{};
    void (*handler)(int) = nullptr;
};
