#pragma once
// How a module's widget folder (pa/modules/<name>/ui) adds its setting
// dialog, filter widget and runtime widget to the module's registry entry.
// Its registerModule() runs after every engine module registered
// (registerAllModuleWidgets, core/base/ModuleRegistry.h) and calls this.

#include "pa/framework/ProtocolRegistry.h"

struct ProtocolWidgetOps {
    QWidget *(*CreateSetDialog)(PAModuleCtx *ctx) = nullptr;
    QWidget *(*CreateFilterWidget)(PAModuleCtx *ctx, int table) = nullptr;
    QObject *(*RuntimeWidget)(PAModuleCtx *ctx, QWidget *page, int mode) = nullptr;
};

// Sets the given (non-null) operations in the entry of `protocolId`; false
// when no engine module registered that id.
bool RegisterProtocolWidgets(qint32 protocolId, const ProtocolWidgetOps &ops);
