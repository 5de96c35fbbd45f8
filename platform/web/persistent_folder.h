// A folder of the in-memory file system kept in the browser's IndexedDB (IDBFS). Mounting reads
// what an earlier visit stored, asynchronously: open the store on it only once ready() is true.
// flush() writes the folder back; flushes asked for while one runs are joined into one more.
// While another page of the game (another tab) has the folder, this one reads it and writes
// nothing back. Emscripten only; link with -lidbfs.js.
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
    // The first read is over (it may have failed: the folder then starts empty) and it is known
    // whether this page may write it.
    bool ready() const;
    // Why the folder is not kept, in a few words for the player ("the game is open in another
    // tab"); empty while it is. Details go to the console.
    std::string problem() const;
    void flush();
    // For a page being hidden or left: a synchronous copy of the folder (localStorage) that the
    // next visit takes if flush() has not landed by then.
    void journal();

  private:
    std::string path_;
};

}  // namespace th
