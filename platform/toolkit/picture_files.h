#pragma once

#include "platform/toolkit/std_picture.h"

#include <QString>

namespace talven::toolkit {

// Largest image LoadPicture decodes, in megabytes at four bytes a pixel; bigger files are
// refused before anything is allocated for them.
inline constexpr int PictureAllocationLimitMB = 128;

// Reads a picture by its content (BMP, JPEG, PNG, GIF, ICO or CUR), whatever the file's name
// says. Pointer files keep their hot spot. Throws ToolkitError when the file is missing or is
// not a readable picture.
StdPicture LoadPicture(const QString& path);
StdPicture LoadPictureFromData(const QByteArray& data);
// The bytes LoadPicture decodes: its reading of the file alone, with its errors; read into the
// memory of `into` when it is large enough (as os::readRegularFile does).
QByteArray readPictureFile(const QString& path, QByteArray into = {});

// Writes the picture as a 24-bit Windows bitmap, replacing a file of that name. Throws
// ToolkitError when the file cannot be written.
void SavePicture(const StdPicture& picture, const QString& path);

} // namespace talven::toolkit
