#pragma once

// Texts that several screens show, spelled once.
inline constexpr char kAppCaption[] = "LANSCOUT";
inline constexpr char kRefusedWhileOperating[] = "Cannot modify device list while operating.";
