#pragma once
// A small file system of its own for a test (mounting one needs the right to), and a file that
// fills it to its last byte: a disk that is full when a run starts.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/test_env.h"

namespace pelmo::test {

// A few megabytes of memory mounted at a new folder, unmounted at the end.
class SmallFileSystem {
public:
    SmallFileSystem() : dir_(MakeTempDir("tmpfs")) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

// Writes a file until the file system refuses another byte.
inline void FillToTheLastByte(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(65536, 'x');
    for (std::size_t size = block.size(); size > 0;)
        if (std::fwrite(block.data(), 1, size, f) != size) size /= 2;
    std::fclose(f);
    // Not a byte more, in a new file either.
    std::FILE* more = std::fopen((file.parent_path() / "one more").c_str(), "wb");
    if (more) {
        std::setvbuf(more, nullptr, _IONBF, 0);
        EXPECT_EQ(std::fputc('x', more), EOF);
        std::fclose(more);
        std::filesystem::remove(file.parent_path() / "one more");
    }
}

}  // namespace pelmo::test
