/* Resource identifiers shared by the resource script and the stub's code. */
#ifndef SFX_RESOURCE_IDS_H
#define SFX_RESOURCE_IDS_H

#define IDD_PROGRESS 101
#define IDD_PASSWORD 102
#define IDI_SETUP 99
#define IDI_BOX 103

#define IDC_PROGRESS_TEXT 200
#define IDC_PERCENT_BAR 1000
#define IDC_PASSWORD_EDIT 104

/* String table. */
#define IDS_CAPTION 1
#define IDS_NO_WORKDIR 2
#define IDS_EXTRACT_FAILED 3
#define IDS_START_FAILED 4
#define IDS_CANNOT_CREATE_FILE 5
#define IDS_CANNOT_OPEN_FILE 6
#define IDS_WRONG_PASSWORD 7
#define IDS_CONFIRM_INSTALL 8
#define IDS_CANNOT_CREATE_DIR 9
#define IDS_BAD_FORMAT 10
#define IDS_DECOMPRESS_FAILED 11

#endif
