#[derive(TypedPath, serde::Deserialize)]
    #[typed_path("/users/:id/files/*path")]
    pub struct UserFile {
        pub id: u32,
        pub path: String,
    }
