#pragma once
// The rows the upload sends, taken from the wizard's selection: every chosen file, and every
// chosen folder walked through its recorded children (folders before their content), names
// repaired for the server and a clash in one folder numbered "name (2).ext".
#include "recovery/ftp/uFtpUpload.h"

struct TFtpUploadPlan {
    std::vector<TFtpUploadItem> Items;
    Int64 Size = 0;
};

TFtpUploadPlan BuildUploadPlan(const TRecoveryMasterLink &Link, bool Folders, QChar UnknownSymbol);
