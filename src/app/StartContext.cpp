/*
 * Holds the one shared CStartContext, created at the first call.
 */
#include "app/StartContext.h"

CStartContext& GetStartContext()
{
    static CStartContext context;
    return context;
}
