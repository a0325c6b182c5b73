#include "lib/modifiedFile.h"

namespace vastelo::modifiedFile {

QJsonObject mainInfo()
{
    // No bank uses this id: the entry keeps the correction path exercised in every build.
    return QJsonObject{
        {QStringLiteral("cn_9999_1"), QJsonObject{{QStringLiteral("QQ"), QStringLiteral("123")},
                                                  {QStringLiteral("R"), QStringLiteral("#")}}},
    };
}

} // namespace vastelo::modifiedFile
