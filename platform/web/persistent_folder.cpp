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
//
// IndexedDB writes are asynchronous: a page left (or reloaded) right after a change may be gone
// before its write lands. So a page being hidden or left also puts a copy of the folder in
// localStorage, whose writes are synchronous (the journal); it is dropped once a later write to
// IndexedDB has landed, and a page that finds it lays it over what IndexedDB gave (it is newer).
EM_JS(void, th_folder_mount, (const char* p), {
    const path = UTF8ToString(p);
    const folders = Module.thFolders || (Module.thFolders = {});
    const state = folders[path] = {
        read: false, owner: !navigator.locks, asked: !navigator.locks,
        problem: "", busy: false, again: false, journaled: false, kept: true
    };
    const key = "tenheap-journal:" + path;
    const problem = function(text, detail) {
        if (!state.problem) state.problem = text;
        console.warn("tenheap: " + path + ": " + text + (detail ? ": " + detail : ""));
    };
    const files = function(dir, out) {
        for (const name of FS.readdir(dir)) {
            if (name == "." || name == "..") continue;
            const full = dir + "/" + name;
            if (FS.isDir(FS.stat(full).mode)) files(full, out);
            else out.push(full);
        }
        return out;
    };
    state.flush = function() {
        if (!state.read || !state.owner || !state.kept) return;
        if (state.busy) {
            state.again = true;
            return;
        }
        state.busy = true;
        const started = Date.now();
        FS.syncfs(false, function(error) {
            state.busy = false;
            if (error) {
                console.warn("tenheap: cannot store " + path + ": " + error);
            } else {
                try {
                    const journal = JSON.parse(localStorage.getItem(key) || "null");
                    if (journal && journal.at <= started) localStorage.removeItem(key);
                } catch (e) {}
            }
            if (state.again) {
                state.again = false;
                state.flush();
            }
        });
    };
    state.journal = function() {
        if (!state.read || !state.owner || !state.kept) return;
        try {
            const copy = {};
            let bytes = 0;
            for (const file of files(path, [])) {
                const data = FS.readFile(file);
                bytes += data.length;
                let text = "";
                for (let i = 0; i < data.length; i += 8192)
                    text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
                copy[file.slice(path.length + 1)] = btoa(text);
            }
            // Progress is a few kilobytes; a folder too big for localStorage waits for IndexedDB.
            if (bytes > 1 << 20) return;
            localStorage.setItem(key, JSON.stringify({at: Date.now(), files: copy}));
        } catch (e) {
            console.warn("tenheap: no journal of " + path + ": " + e);
        }
    };
    const takeJournal = function() {
        let journal = null;
        try {
            journal = JSON.parse(localStorage.getItem(key) || "null");
        } catch (e) {}
        if (!journal || !journal.files) return;
        for (const name of Object.keys(journal.files)) {
            const text = atob(journal.files[name]);
            const data = new Uint8Array(text.length);
            for (let i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
            const file = path + "/" + name;
            FS.mkdirTree(file.slice(0, file.lastIndexOf("/")));
            FS.writeFile(file, data);
        }
        state.journaled = true;
        console.log("tenheap: " + path + ": took the changes a page left before storing them");
    };
    // Once the read is over and it is known who writes: the journal taken goes to IndexedDB.
    const settled = function() {
        if (state.read && state.asked && state.journaled) state.flush();
    };
    if (navigator.locks) {
        const give = new AbortController();
        const wait = setTimeout(function() { give.abort(); }, 1500);
        navigator.locks.request("tenheap:" + path, {signal: give.signal}, function() {
            clearTimeout(wait);
            state.owner = true;
            state.asked = true;
            settled();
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
        state.kept = false;
        state.read = true;
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) problem("the stored progress cannot be read", error);
        try {
            takeJournal();
        } catch (e) {
            console.warn("tenheap: the journal of " + path + " cannot be read: " + e);
        }
        state.read = true;
        settled();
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
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    if (state && state.flush) state.flush();
});

EM_JS(void, th_folder_journal, (const char* p), {
    const state = (Module.thFolders || {})[UTF8ToString(p)];
    if (state && state.journal) state.journal();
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

void PersistentFolder::journal() {
    th_folder_journal(path_.c_str());
}

}  // namespace th
