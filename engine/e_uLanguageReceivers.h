#pragma once
// The engine's single instances take a new interface language: the drive list re-captions
// the machine's drives, the found-file list renames its own folders (lost and found, deep
// analysis, NTFS system data) and the folder tree renames the system folders and those
// folders' nodes. Registered once with the language switch, before any form, in this order.
void InstallLanguageReceivers();
