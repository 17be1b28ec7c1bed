#pragma once
// The application title: formed once from the executable's file name, shown on failure boxes.

#include <QString>
#include <string_view>

namespace vizorel {

// The name without its folder, cut before its first dot, every character after the first in lower
// case: "PICVIEW.EXE" gives "Picview", "photo.view.exe" gives "photo".
QString titleFromExecutableName(std::string_view path);

const QString& applicationTitle();
void setApplicationTitle(const QString& title);

}  // namespace vizorel
