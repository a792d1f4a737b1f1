#pragma once
// Where windows keep their settings between runs (check boxes, limits): one INI file in the
// data folder, one group per window ("PatientSearchForm", "ICD10FindDialogx").
#include <QSettings>
#include <memory>

std::unique_ptr<QSettings> FormStorage();
