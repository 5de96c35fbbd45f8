// A folder of the in-memory file system kept in the browser's IndexedDB (IDBFS). Mounting reads
// what an earlier visit stored, asynchronously: open the store on it only once ready() is true.
// flush() writes the folder back; flushes asked for while one runs are joined into one more.
// Emscripten only; link with -lidbfs.js.
#pragma once

#include <string>

namespace th {

class PersistentFolder {
  public:
    // Creates the folder if needed, mounts it and starts reading it back.
    explicit PersistentFolder(std::string path);
    PersistentFolder(const PersistentFolder&) = delete;
    PersistentFolder& operator=(const PersistentFolder&) = delete;

    const std::string& path() const { return path_; }
    // The first read is over (it may have failed: the folder then starts empty).
    bool ready() const;
    // Why the folder is not kept, empty while it is (a private window may refuse IndexedDB).
    std::string problem() const;
    void flush();
    // Flushes started and not yet finished.
    bool flushing() const;

  private:
    std::string path_;
};

}  // namespace th
