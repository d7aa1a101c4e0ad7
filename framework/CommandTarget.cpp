/*
 * Gives the abstract class its one out-of-line virtual member, the destructor.
 */
#include "framework/CommandTarget.h"

CommandTarget::~CommandTarget() = default;
