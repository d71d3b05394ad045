#[derive(TypedPath)]
#[doc = r"/// doc"] #[typed_path(r#"/r/:id"#)] struct R { id: Option<u8> }
