/*
 * Gives each music choice a fixed lowercase name, and "unknown" for a value outside the enum.
 */
#include "platform/audio/music.h"

namespace th {

const char* musicName(Music music) {
    switch (music) {
        case Music::None:
            return "none";
        case Music::Menu:
            return "menu";
        case Music::Level:
            return "level";
    }
    return "unknown";
}

}  // namespace th
