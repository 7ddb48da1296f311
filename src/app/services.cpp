/*
 * Services::file hands the program folder and a name to programFile.
 */
#include "app/services.h"

#include "platform/programfolder.h"

namespace quorvik {

QString Services::file(const QString& name) const
{
    return programFile(folder, name);
}

} // namespace quorvik
