/*
 * Finds an exception's text by its runtime type: message() for three known class families, what()
 * for the rest.
 */
#include "foundation/FErrors.h"

#include "platform/dataset/DataSetTypes.h"
#include "platform/db/EngineError.h"

namespace pelorn {

QString ErrorText(const std::exception& e)
{
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    if (const auto* data = dynamic_cast<const dataset::EDatabaseError*>(&e))
        return data->message();
    // Bytes of what() that are not valid UTF-8 come out as replacement characters.
    return QString::fromUtf8(e.what());
}

}  // namespace pelorn
