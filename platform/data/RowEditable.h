#pragma once
// In an editable DataSetModel, which rows may be typed into (every row unless set): a grid
// whose loaded rows are only shown, while a row started in it is typed in place.
#include <functional>

class DataSetModel;

// Kept for the model's lifetime; an empty function makes every row editable again.
void SetRowEditable(DataSetModel* model, std::function<bool(int row)> rowEditable);
