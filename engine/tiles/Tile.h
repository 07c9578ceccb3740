// A tile: shared data placed into the cells of tile layers. Layers hold tiles by pointer and never
// own them, so a tile must outlive every layer that holds it (tiles are packaged records or owned
// by the scene that builds the layers). Games derive their own kinds and tell them apart with
// dynamic_cast.
#pragma once

#include <string>

namespace vask {

class Tile {
public:
    Tile() = default;
    explicit Tile(std::string name_) : name(std::move(name_)) {}
    virtual ~Tile() = default;
    Tile(const Tile&) = default;
    Tile& operator=(const Tile&) = default;
    Tile(Tile&&) = default;
    Tile& operator=(Tile&&) = default;

    std::string name;
};

}  // namespace vask
