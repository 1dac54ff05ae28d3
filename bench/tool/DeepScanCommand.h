#pragma once
#include <QString>

// plendor-bench deepscan IMAGE; returns the exit code.
int DeepScanCommand(const QString &image);
