/*
 * Gives a test its own folder under /tmp, filled through dir and file and deleted with all its
 * content when the object is destroyed.
 */
#pragma once
// A temporary folder tree that removes itself.

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/tabrix-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~TempTree() { std::system(("rm -rf '" + root_ + "'").c_str()); }
    const std::string& root() const { return root_; }
    std::string dir(const std::string& relative) const {
        std::string path = root_ + "/" + relative;
        std::system(("mkdir -p '" + path + "'").c_str());
        return path;
    }
    // The folder part must exist already, since an ofstream creates no folders.
    std::string file(const std::string& relative) const {
        std::string path = root_ + "/" + relative;
        std::ofstream(path) << "x";
        return path;
    }

private:
    std::string root_;
};
