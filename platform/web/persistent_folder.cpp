#include "platform/web/persistent_folder.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace {

// JavaScript: clang-format would change its operators.
// clang-format off
// The state lives on Module.thFolders[path], so that the callbacks of the file system find it.
// One page at a time writes the folder: it holds a Web Lock of the folder's name for as long as
// it lives (a reloaded page waits a moment for the one it replaces to let go). Another page reads
// the folder and writes nothing back, so that neither overwrites the other's progress.
EM_JS(void, th_folder_mount, (const char* p), {
    const path = UTF8ToString(p);
    const folders = Module.thFolders || (Module.thFolders = {});
    const state = folders[path] = {
        read: false, owner: !navigator.locks, asked: !navigator.locks,
        problem: "", busy: false, again: false
    };
    const problem = function(text, detail) {
        if (!state.problem) state.problem = text;
        console.warn("tenheap: " + path + ": " + text + (detail ? ": " + detail : ""));
    };
    if (navigator.locks) {
        const give = new AbortController();
        const wait = setTimeout(function() { give.abort(); }, 1500);
        navigator.locks.request("tenheap:" + path, {signal: give.signal}, function() {
            clearTimeout(wait);
            state.owner = true;
            state.asked = true;
            return new Promise(function() {});
        }).catch(function() {
            state.asked = true;
            problem("the game is open in another tab");
        });
    }
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        problem("this browser keeps no files for the page", e);
        state.read = true;
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) problem("the stored progress cannot be read", error);
        state.read = true;
    });
});

EM_JS(int, th_folder_ready, (const char* p), {
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    return state && state.read && state.asked ? 1 : 0;
});

EM_JS(char*, th_folder_problem, (const char* p), {
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    const text = state ? state.problem : "not mounted";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(void, th_folder_flush, (const char* p), {
    const path = UTF8ToString(p);
    const state = (Module.thFolders || {})[path];
    if (!state || !state.read || !state.owner) return;
    if (state.busy) {
        state.again = true;
        return;
    }
    const run = function() {
        state.busy = true;
        FS.syncfs(false, function(error) {
            if (error) console.warn("tenheap: cannot store " + path + ": " + error);
            state.busy = false;
            if (state.again) {
                state.again = false;
                run();
            }
        });
    };
    run();
});
// clang-format on

}  // namespace

namespace th {

PersistentFolder::PersistentFolder(std::string path) : path_(std::move(path)) {
    th_folder_mount(path_.c_str());
}

bool PersistentFolder::ready() const {
    return th_folder_ready(path_.c_str()) != 0;
}

std::string PersistentFolder::problem() const {
    char* text = th_folder_problem(path_.c_str());
    std::string out = text;
    std::free(text);
    return out;
}

void PersistentFolder::flush() {
    th_folder_flush(path_.c_str());
}

}  // namespace th
