#include "archive/archive_location.h"

#include <cstdlib>

#include "texts/text_file.h"

namespace zv318 {

std::string ArchiveLocation::describe() const {
    switch (kind) {
        case Off:
            return "off";
        case SqliteFile:
            return PathToText(file);
        case PostgreSql:
            break;
    }
    // postgresql://user:secret@host/db → postgresql://user@host/db
    const std::size_t scheme = url.find("://");
    const std::size_t at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos) return url;
    const std::size_t colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + url.substr(at);
}

ArchiveLocation ArchiveLocationFor(const std::optional<std::string>& setting,
                                   const std::filesystem::path& userFolder) {
    ArchiveLocation where;
    if (!setting || setting->empty()) {
        where.file = userFolder / kArchiveFileName;
    } else if (*setting == "off") {
        where.kind = ArchiveLocation::Off;
    } else if (setting->starts_with("postgresql://") || setting->starts_with("postgres://")) {
        where.kind = ArchiveLocation::PostgreSql;
        where.url = *setting;
    } else {
        where.file = PathFromText(*setting);
    }
    return where;
}

ArchiveLocation ArchiveLocationFromEnvironment(const std::filesystem::path& userFolder) {
    const char* value = std::getenv("ZV318_ARCHIVE");
    return ArchiveLocationFor(value ? std::optional<std::string>(value) : std::nullopt,
                              userFolder);
}

}  // namespace zv318
