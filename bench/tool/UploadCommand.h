#pragma once
// plendor-bench upload IMAGE URL: the analysed volumes' live top-level files and folders sent
// to an FTP server through the recovery wizard's own upload tree and upload run, names
// repaired as its "Replace characters" option repairs them. URL is
// ftp://HOST[:PORT]/FOLDER (plain) or ftps://... (explicit TLS, certificate checked); the
// account comes from FTP_USER and FTP_PASSWORD.
#include <QString>
#include <vector>

int UploadCommand(const std::vector<int> &Volumes, const QString &Url);
