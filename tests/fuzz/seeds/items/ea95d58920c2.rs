#[derive(FromRequest)]
#[t("lit")] struct S;
