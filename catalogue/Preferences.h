#pragma once
// TEMFForm1: the user's preferences for update checks and news.
#include <memory>

#include "core/FormEnter.h"

namespace Ui {
class TEMFForm1;
}

class TEMFForm1 : public TEMFForm {
    Q_OBJECT
public:
    explicit TEMFForm1(QWidget *parent = nullptr);
    ~TEMFForm1() override;

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClosed() override;

private Q_SLOTS:
    void Button1Click();

private:
    std::unique_ptr<Ui::TEMFForm1> ui;
};
