#pragma once

#include <cstddef>

#include "screens/DefaultHeaderTableViewCell.h"

namespace quorvilander {

// Answers a table's questions about its section headers.
class SectionHeaderSource {
public:
    virtual ~SectionHeaderSource() = default;
    // Fills a section header; false when the section shows none.
    virtual bool viewForHeaderInSection(std::size_t section, DefaultHeaderTableViewCell* header) const = 0;
    virtual double heightForHeaderInSection(std::size_t section) const = 0;
};

}  // namespace quorvilander
