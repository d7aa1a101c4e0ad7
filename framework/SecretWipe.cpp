/*
 * Both overloads zero the whole capacity, since a longer earlier value may remain past the current
 * size.
 */
#include "framework/SecretWipe.h"

#include <cstring>

void WipeSecret(QString& str)
{
    // Calling data() on a shared buffer would detach it and wipe only the copy.
    if (str.isDetached() && str.capacity() > 0)
        explicit_bzero(str.data(), size_t(str.capacity()) * sizeof(QChar));
    str.clear();
}

void WipeSecret(QByteArray& bytes)
{
    if (bytes.isDetached() && bytes.capacity() > 0)
        explicit_bzero(bytes.data(), size_t(bytes.capacity()));
    bytes.clear();
}
