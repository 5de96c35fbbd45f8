#include "platform/web/persistent_folder.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace {

// JavaScript: clang-format would change its operators.
// clang-format off
// The state lives on Module.thFolders[path], so that the callbacks of the file system find it.
EM_JS(void, th_folder_mount, (const char* p), {
    const path = UTF8ToString(p);
    const folders = Module.thFolders || (Module.thFolders = {});
    const state = folders[path] = {ready: false, problem: "", busy: false, again: false};
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        state.problem = "cannot mount " + path + ": " + e;
        state.ready = true;
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) state.problem = "cannot read the stored " + path + ": " + error;
        state.ready = true;
    });
});

EM_JS(int, th_folder_ready, (const char* p), {
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    return state && state.ready ? 1 : 0;
});

EM_JS(int, th_folder_busy, (const char* p), {
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    return state && (state.busy || state.again) ? 1 : 0;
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
    if (!state || !state.ready) return;
    if (state.busy) {
        state.again = true;
        return;
    }
    const run = function() {
        state.busy = true;
        FS.syncfs(false, function(error) {
            if (error) {
                state.problem = "cannot store " + path + ": " + error;
                console.warn("tenheap: " + state.problem);
            } else {
                state.problem = "";
            }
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

bool PersistentFolder::flushing() const {
    return th_folder_busy(path_.c_str()) != 0;
}

}  // namespace th
