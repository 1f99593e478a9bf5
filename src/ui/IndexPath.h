#pragma once

#include <cstddef>

namespace quorvilander {

// A row of a table: its section and its position in the section, both from 0.
struct IndexPath {
    std::size_t section = 0;
    std::size_t row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

}  // namespace quorvilander
