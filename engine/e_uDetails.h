#pragma once
// What a preview found out about a file's content, as rows for a details list: group headings
// (IsGroup, the heading in Caption) and the property rows that follow each of them.
#include <QString>
#include <vector>

struct TDetail {
    bool IsGroup = false;
    QString Caption;
    QString Value;
};

using TDetails = std::vector<TDetail>;
